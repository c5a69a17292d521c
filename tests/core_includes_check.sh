#!/usr/bin/env bash
# The portable core includes only the language's standard headers and its own:
# every system-specific call goes through the platform interface.
set -u
src=${1:-$(dirname "$0")/../src}
allowed='^(atomic|cctype|cerrno|climits|cstdarg|cstddef|cstdint|cstdio|cstdlib|cstring|ctime|mutex|new|thread|type_traits|utility|limits)$'
status=0
while IFS=: read -r file line text; do
    header=$(sed -E 's/.*#include[[:space:]]*<([^>]+)>.*/\1/' <<<"$text")
    if ! grep -Eq "$allowed" <<<"$header"; then
        echo "$file:$line: the core includes <$header>"
        status=1
    fi
done < <(grep -Hn -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*<' "$src"/foundation "$src"/config "$src"/scheduler "$src"/check "$src"/host -r)
if grep -rn -E '^[[:space:]]*#[[:space:]]*if.*(_WIN32|__linux__|__unix__|_MSC_VER)' "$src"/foundation "$src"/config "$src"/scheduler "$src"/check "$src"/host; then
    echo "the core chooses a platform by itself: that belongs in src/platform"
    status=1
fi
[ $status -eq 0 ] && echo "core includes: standard headers only"
exit $status
