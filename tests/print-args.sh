#!/bin/sh
# SPDX-License-Identifier: MIT
# Stands in for Lumivane.scr in the launcher test: prints its arguments.
echo "$*"
