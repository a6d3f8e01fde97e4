#!/bin/sh
# Runs the command when this processor runs code built for x86-64-v3, as the
# system's loader tells; exits 77, a skipped test, when it does not.
loader=/lib64/ld-linux-x86-64.so.2
if ! "$loader" --help 2>/dev/null | grep -q 'x86-64-v3 (supported'; then
    echo "skipped: this processor does not run code built for x86-64-v3"
    exit 77
fi
exec "$@"
