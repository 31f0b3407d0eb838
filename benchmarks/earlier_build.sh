# Sourced by the side-by-side benchmark scripts, which set `root` (this tree) and `work` (a scratch folder
# their exit trap removes with its worktree). build_earlier builds TARGET from this tree's benchmark
# sources against an earlier REVISION of the program, so both sides run the very same benchmark: the FILES
# (paths from the tree's root) are copied into a worktree of the revision, and the target's paragraph of
# this tree's DIR/CMakeLists.txt is added there when the revision's lacks it. The program lands in
# $work/build/DIR/TARGET.
#   build_earlier REVISION TARGET DIR FILE...
build_earlier() {
    local revision=$1 target=$2 dir=$3
    shift 3
    git -C "$root" worktree add --detach "$work/tree" "$revision" >/dev/null 2>&1
    local file
    for file in "$@"; do
        mkdir -p "$(dirname "$work/tree/$file")"
        cp "$root/$file" "$work/tree/$file"
    done
    if ! grep -q "add_executable($target " "$work/tree/$dir/CMakeLists.txt"; then
        awk -v wanted="add_executable($target " 'BEGIN { RS = ""; ORS = "\n\n" } index($0, wanted)' \
            "$root/$dir/CMakeLists.txt" >>"$work/tree/$dir/CMakeLists.txt"
    fi
    cmake -S "$work/tree" -B "$work/build" --no-warn-unused-cli -DBENCH_TESTS=OFF >/dev/null
    cmake --build "$work/build" --target "$target" -j4 >/dev/null
}
