#!/usr/bin/env bash
# Runs clang-tidy over the program's and the tools' sources, with the checks
# of .clang-tidy; any finding fails.
#   scripts/tidy.sh BUILD_DIR
# Debian 12's clang-tidy 14 cannot parse C++23 with libstdc++ 12, so this
# uses clang-tidy 16 over a copy of the build's compile commands that asks
# for the same language in clang 16's spelling (and leaves compiler
# warnings to the build, which fails on them itself); tidy_prelude.hpp
# fills the one gap in clang 16's support that libstdc++ 12 trips over.
set -euo pipefail
build="$(cd "$1" && pwd)"
tidy="$(command -v clang-tidy-16 || true)"
if [[ -z "$tidy" ]]; then
  echo "tidy: clang-tidy-16 is not installed (make deps installs it)" >&2
  exit 1
fi
db="$build/tidy"
mkdir -p "$db"
sed -e 's/-std=c++23/-std=c++2b/g' -e 's/-Wno-restrict//g' -e 's/-Werror / /g' \
  "$build/compile_commands.json" > "$db/compile_commands.json"
cd "$(dirname "$0")/.."
# Both folders hold sources; tests and benchmarks are not checked.
find src tools -name '*.cpp' -print0 | sort -z |
  xargs -0 -P "$(nproc)" -n 4 "$tidy" -p "$db" --quiet \
    --extra-arg=-include --extra-arg="$PWD/scripts/tidy_prelude.hpp"
echo "tidy: no findings"
