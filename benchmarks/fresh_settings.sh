# Sourced by the benchmark scripts: the programs they run keep their settings in a fresh folder, removed at
# exit, so every run starts from the panels' own values and never reads or changes the user's settings.
XDG_CONFIG_HOME=$(mktemp -d)
export XDG_CONFIG_HOME
trap 'rm -rf "$XDG_CONFIG_HOME"' EXIT
