#!/usr/bin/env bash
# The source tree's and share/krm's old name of krm-web-serve: runs it with the same arguments.
here=$(dirname "$(readlink -f "$0")")
for command in "$here/krm-web-serve" "$here/../../bin/krm-web-serve"; do
  [ -x "$command" ] && exec "$command" "$@"
done
echo "web-serve.sh: krm-web-serve is not found beside it or in ../../bin" >&2
exit 1
