#!/bin/sh
# Installs the Debian packages needed to build, run and test the driver
# package. Does nothing when every package is already present.
set -eu

PACKAGES="
cmake g++ make pkg-config git
libgtest-dev libgmock-dev libbenchmark-dev
libcups2-dev libcupsimage2-dev liblcms2-dev
libpng-dev libjpeg-dev libtiff-dev zlib1g-dev
qtbase5-dev libusb-1.0-0-dev libfreeimage-dev
cups cups-client cups-bsd cups-filters ghostscript poppler-utils
xvfb xauth fonts-noto-cjk
umockdev libumockdev-dev strace file
"

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing="$missing $p"
    fi
done

[ -n "$missing" ] || exit 0

if [ "$(id -u)" -ne 0 ]; then
    echo "install-deps.sh: missing packages:$missing (run as root to install them)" >&2
    exit 1
fi

export DEBIAN_FRONTEND=noninteractive
apt-get update
# shellcheck disable=SC2086
apt-get install -y --no-install-recommends $missing
