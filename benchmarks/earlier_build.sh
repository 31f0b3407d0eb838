# Sourced by the side-by-side benchmark scripts once they have set `root` (this tree) and `build` (its
# build folder): makes the scratch folder `work`, removed at exit with its worktree, and gives
# build_both, which builds TARGET from this tree's benchmark sources against an earlier REVISION of the
# program and against this tree, so both sides run the very same benchmark: the FILES (paths from the
# tree's root) are copied into a worktree of the revision, and the target's paragraph of this tree's
# DIR/CMakeLists.txt is added there when the revision's lacks it (with bench_panel_program's definition
# where the revision has none). The programs are `earlier` and `now`.
#   build_both REVISION TARGET DIR FILE...
work=$(mktemp -d)
trap 'git -C "$root" worktree remove --force "$work/tree" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT

build_both() {
    local revision=$1 target=$2 dir=$3
    shift 3
    git -C "$root" worktree add --detach "$work/tree" "$revision" >/dev/null 2>&1
    local file
    for file in "$@"; do
        mkdir -p "$(dirname "$work/tree/$file")"
        cp "$root/$file" "$work/tree/$file"
    done
    if ! grep -q -e "add_executable($target " -e "bench_panel_program($target " "$work/tree/$dir/CMakeLists.txt"; then
        # A revision older than the benchmarks' bench_panel_program gets its definition first.
        if ! grep -q "function(bench_panel_program" "$work/tree/benchmarks/CMakeLists.txt"; then
            awk 'BEGIN { RS = ""; ORS = "\n\n" } index($0, "function(bench_panel_program")' \
                "$root/benchmarks/CMakeLists.txt" >>"$work/tree/$dir/CMakeLists.txt"
        fi
        awk -v a="add_executable($target " -v b="bench_panel_program($target " \
            'BEGIN { RS = ""; ORS = "\n\n" } index($0, a) || index($0, b)' \
            "$root/$dir/CMakeLists.txt" >>"$work/tree/$dir/CMakeLists.txt"
    fi
    # The benchmarks link the run-time's test support `uitest` (tests/uitest); a revision without that
    # folder compiles it into the run-time itself, whose headers the benchmarks then find it among.
    if [ ! -f "$work/tree/tests/uitest/CMakeLists.txt" ]; then
        printf '%s\n' 'add_library(uitest INTERFACE)' 'target_link_libraries(uitest INTERFACE benchui)' \
            >>"$work/tree/CMakeLists.txt"
    fi
    cmake -S "$work/tree" -B "$work/build" --no-warn-unused-cli -DBENCH_TESTS=OFF >/dev/null
    cmake --build "$work/build" --target "$target" -j4 >/dev/null
    cmake -S "$root" -B "$build" >/dev/null
    cmake --build "$build" --target "$target" -j4 >/dev/null
    earlier="$work/build/$dir/$target"
    now="$build/$dir/$target"
}
