#!/usr/bin/env bash
# The source tree's and share/krm's old name of krm-telnet-serve: runs it with the same arguments.
here=$(dirname "$(readlink -f "$0")")
for command in "$here/krm-telnet-serve" "$here/../../bin/krm-telnet-serve"; do
  [ -x "$command" ] && exec "$command" "$@"
done
echo "telnet-serve.sh: krm-telnet-serve is not found beside it or in ../../bin" >&2
exit 1
