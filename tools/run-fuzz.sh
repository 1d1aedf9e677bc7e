#!/usr/bin/env bash
# Runs the fuzz targets of a fuzz build (make fuzz, make fuzz-run):
#
#   tools/run-fuzz.sh <build folder> <seconds> [target...]
#
# With 0 seconds each target reads each of its seeds (fuzz/corpus/) once, as a
# quick proof that it runs. Otherwise each fuzzes for that many seconds in
# turn, from its seeds and what earlier runs kept in <build>/fuzz-corpus/;
# an input that breaks a property or trips a sanitizer stops the target and
# is written to <build>/fuzz-findings/. FUZZ_OPTIONS adds libFuzzer options
# (FUZZ_OPTIONS="-fork=4 -ignore_crashes=1" goes on past findings).
# Targets are named without their "fuzz_"; all of them when none is named.
set -uo pipefail

if [ $# -lt 2 ]; then
    echo "usage: $0 <build folder> <seconds> [target...]" >&2
    exit 2
fi
build=$1
seconds=$2
shift 2
source_root=$(cd "$(dirname "$0")/.." && pwd)
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    targets=(page_charset page_save page_text charset_decoder markup_scanner http_headers ftp_listing
             favorites drop_data bookmark_file data_file registry_file window_endpoint)
fi

failed=()
for target in "${targets[@]}"; do
    target=${target#fuzz_}
    program=$build/fuzz/fuzz_$target
    # The three page readers share their pages.
    corpus=$target
    case $target in page_*) corpus=page ;; esac
    seeds=$source_root/fuzz/corpus/$corpus
    dictionary=$source_root/fuzz/dict/$corpus.dict
    if [ ! -x "$program" ]; then
        echo "no such target: $program" >&2
        failed+=("$target")
        continue
    fi
    if [ "$seconds" -eq 0 ]; then
        echo "== $target: $(find "$seeds" -type f | wc -l) seeds"
        # shellcheck disable=SC2046
        if ! "$program" -timeout=60 $(find "$seeds" -type f | sort) >"$build/fuzz-$target.log" 2>&1; then
            echo "   failed; see $build/fuzz-$target.log"
            failed+=("$target")
        fi
        continue
    fi
    mkdir -p "$build/fuzz-corpus/$target" "$build/fuzz-findings"
    options=(-max_total_time="$seconds" -timeout=60 -print_final_stats=1
             -artifact_prefix="$build/fuzz-findings/$target-")
    if [ -f "$dictionary" ]; then
        options+=(-dict="$dictionary")
    fi
    echo "== $target: $seconds s"
    # shellcheck disable=SC2086
    if ! "$program" "${options[@]}" ${FUZZ_OPTIONS:-} "$build/fuzz-corpus/$target" "$seeds"; then
        failed+=("$target")
    fi
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "failed: ${failed[*]}" >&2
    exit 1
fi
