#!/bin/sh
# Runs widl and fails on its "duplicate uuid" warning: widl then writes a
# wrong LIBID into the type library (a dispinterface that is the first type
# to need IDispatch triggers it; put a dual interface before it).
out=$("$@" 2>&1)
status=$?
[ -n "$out" ] && printf '%s\n' "$out" >&2
[ $status -ne 0 ] && exit $status
case "$out" in
  *"duplicate uuid"*) echo "widl-strict: refusing a type library with a duplicate uuid warning" >&2; exit 1 ;;
esac
exit 0
