#!/bin/sh
# What window_typing_bench needs beside the project's own dependencies: the editor it is timed
# against and a virtual display. Not part of the product's dependencies.
set -eu
missing=""
command -v kate >/dev/null 2>&1 || missing="$missing kate"
command -v xvfb-run >/dev/null 2>&1 || missing="$missing xvfb"
[ -z "$missing" ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -q
# shellcheck disable=SC2086
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends $missing
