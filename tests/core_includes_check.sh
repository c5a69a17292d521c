#!/usr/bin/env bash
# The portable core includes only the language's standard headers and its own:
# every system-specific call goes through the platform interface. And each layer
# includes only its own headers and those of the layers below it:
# platform < foundation < config < scheduler < check, host < program
# (check and host stand side by side: neither includes the other).
# One grep and one awk over the whole tree: no process per include line.
set -u
src=${1:-$(dirname "$0")/../src}
src=${src%/}
allowed='^(atomic|cctype|cerrno|climits|cstdarg|cstddef|cstdint|cstdio|cstdlib|cstring|ctime|mutex|new|thread|type_traits|utility|limits)$'

layers=()
for layer in platform foundation config scheduler check host program; do
    [ -d "$src/$layer" ] && layers+=("$src/$layer")
done

grep -rHn -E '^[[:space:]]*#[[:space:]]*(include|if)' "${layers[@]}" | awk -v src="$src/" -v allowed="$allowed" '
BEGIN {
    rank["platform"] = 0; rank["foundation"] = 1; rank["config"] = 2; rank["scheduler"] = 3
    rank["check"] = 4; rank["host"] = 4; rank["program"] = 5
    core["foundation"] = 1; core["config"] = 1; core["scheduler"] = 1; core["check"] = 1; core["host"] = 1
    status = 0
}
{
    # grep -Hn: file:line:text, where only the text may hold further colons.
    first = index($0, ":"); file = substr($0, 1, first - 1); rest = substr($0, first + 1)
    second = index(rest, ":"); line = substr(rest, 1, second - 1); text = substr(rest, second + 1)
    layer = substr(file, length(src) + 1); sub(/\/.*/, "", layer)
    if (text ~ /^[[:space:]]*#[[:space:]]*include[[:space:]]*</) {
        if (!(layer in core)) next
        header = text; sub(/.*#include[[:space:]]*</, "", header); sub(/>.*/, "", header)
        if (header !~ allowed) { print file ":" line ": the core includes <" header ">"; status = 1 }
    } else if (text ~ /^[[:space:]]*#[[:space:]]*include[[:space:]]*"/) {
        header = text; sub(/.*#include[[:space:]]*"/, "", header); sub(/".*/, "", header)
        if (header !~ /\//) next
        target = header; sub(/\/.*/, "", target)
        if (target == layer || !(target in rank)) next
        if (rank[target] >= rank[layer]) {
            print file ":" line ": " layer " includes \"" header "\" of the layer " target ", which is not below it"
            status = 1
        }
    } else if ((layer in core) && text ~ /^[[:space:]]*#[[:space:]]*if.*(_WIN32|__linux__|__unix__|_MSC_VER)/) {
        print file ":" line ":" text
        chooses = 1; status = 1
    }
}
END {
    if (chooses) print "the core chooses a platform by itself: that belongs in src/platform"
    exit status
}'
status=${PIPESTATUS[1]}

[ "$status" -eq 0 ] && echo "core includes: standard headers only, and each layer only those below it"
exit "$status"
