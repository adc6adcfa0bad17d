#!/usr/bin/env bash
# Installs the Debian packages Quillet needs to build, run and test. Does nothing when all are there.
set -euo pipefail

packages=(
    # build
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
    libqt6sql6-sqlite libsqlite3-dev libgl-dev
    libpugixml-dev libssl-dev libcurl4-openssl-dev zlib1g-dev libsecret-1-dev libavahi-compat-libdnssd-dev libavahi-client-dev libdbus-1-dev
    libxcb1-dev libxcb-keysyms1-dev libhunspell-dev libicu-dev
    # run
    avahi-daemon dbus gnome-keyring sound-theme-freedesktop gstreamer1.0-plugins-base gstreamer1.0-plugins-good
    hunspell-en-us
    # test (hunspell-de-de: the spelling of a second language)
    hunspell-de-de avahi-utils libsecret-tools iputils-ping iproute2 xvfb python3-aiosmtpd openssl openssh-server openssh-client
    qt6-base-private-dev clang-14 libclang-rt-14-dev clang-format-14
    fonts-dejavu-core sqlite3 desktop-file-utils xdotool trayer tzdata
    xcompmgr openbox x11-xserver-utils x11-utils imagemagick ghostscript libxcb-randr0-dev
    bindfs exfat-fuse exfatprogs
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
