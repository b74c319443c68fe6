#!/bin/bash
# Starts the test command's throwaway PostgreSQL server again (pg_virtualenv's own "regress"
# cluster, which it marks) after the test that stops it, whatever became of that test. Nothing
# to do without that server, or when it already runs (pg_ctlcluster's exit 2).
[ -n "${PGVERSION:-}" ] || exit 0
[ -f "${PG_CLUSTER_CONF_ROOT:-/etc/postgresql}/$PGVERSION/regress/.by_pg_virtualenv" ] || exit 0
pg_ctlcluster "$PGVERSION" regress start
codigo=$?
[ "$codigo" -eq 0 ] || [ "$codigo" -eq 2 ]
