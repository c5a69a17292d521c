#!/usr/bin/env bash
# The portable core includes only the language's standard headers and its own:
# every system-specific call goes through the platform interface. And each layer
# includes only its own headers and those of the layers below it:
# platform < foundation < config < scheduler < check, host < program
# (check and host stand side by side: neither includes the other).
set -u
src=${1:-$(dirname "$0")/../src}
core_layers=(foundation config scheduler check host)
allowed='^(atomic|cctype|cerrno|climits|cstdarg|cstddef|cstdint|cstdio|cstdlib|cstring|ctime|mutex|new|thread|type_traits|utility|limits)$'
status=0

# A layer's rank; layers of the same rank may not include each other.
rank_of() {
    case $1 in
        platform) echo 0 ;;
        foundation) echo 1 ;;
        config) echo 2 ;;
        scheduler) echo 3 ;;
        check | host) echo 4 ;;
        program) echo 5 ;;
        *) echo -1 ;;
    esac
}

core_dirs=()
for layer in "${core_layers[@]}"; do core_dirs+=("$src/$layer"); done

while IFS=: read -r file line text; do
    header=$(sed -E 's/.*#include[[:space:]]*<([^>]+)>.*/\1/' <<<"$text")
    if ! grep -Eq "$allowed" <<<"$header"; then
        echo "$file:$line: the core includes <$header>"
        status=1
    fi
done < <(grep -Hn -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*<' "${core_dirs[@]}" -r)
if grep -rn -E '^[[:space:]]*#[[:space:]]*if.*(_WIN32|__linux__|__unix__|_MSC_VER)' "${core_dirs[@]}"; then
    echo "the core chooses a platform by itself: that belongs in src/platform"
    status=1
fi

for layer in platform "${core_layers[@]}" program; do
    [ -d "$src/$layer" ] || continue
    own=$(rank_of "$layer")
    while IFS=: read -r file line text; do
        header=$(sed -E 's/.*#include[[:space:]]*"([^"]+)".*/\1/' <<<"$text")
        case $header in */*) ;; *) continue ;; esac
        target=${header%%/*}
        [ "$target" = "$layer" ] && continue
        theirs=$(rank_of "$target")
        [ "$theirs" -lt 0 ] && continue
        if [ "$theirs" -ge "$own" ]; then
            echo "$file:$line: $layer includes \"$header\" of the layer $target, which is not below it"
            status=1
        fi
    done < <(grep -Hn -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$src/$layer" -r)
done

[ $status -eq 0 ] && echo "core includes: standard headers only, and each layer only those below it"
exit $status
