#!/usr/bin/env bash
# The document viewer's and its judge's tests, the shipped documents opened and pages and texts built a
# part at a time among them, under a CPU load of twice the cores (tests_under_load.sh), in the build
# with the sanitizers by default: their verdicts are counted, not timed, and must not change with the
# machine's load. Run before a change to the viewer or its judge is merged.
#   tools/load/document_viewer_under_load.sh [rounds]   (default 5; BUILD_DIR=build-asan, JOBS, CPU, DISK as there)
export TESTS='^(DocumentViewer|DocumentJudge|DocumentWork|RichTextFile|DocumentProcess|ViewerLink|ProcessState|ToolsTest\.Documents)' BUILD_DIR=${BUILD_DIR:-build-asan}
export CPU=${CPU:-$((2 * $(nproc)))}
exec "$(dirname "$0")/tests_under_load.sh" "$@"
