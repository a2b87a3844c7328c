#!/usr/bin/env bash
# The Debian packages the game needs to build and run, and the ones its tests add.
BUILD_PACKAGES=(build-essential cmake pkg-config libxcb1-dev libxcb-shm0-dev libxcb-randr0-dev libwayland-dev
                wayland-protocols libwayland-bin libfreetype-dev libfontconfig-dev libgif-dev zlib1g-dev
                fonts-dejavu-core libdbus-1-dev)
TEST_PACKAGES=(libgtest-dev googletest clang-format xvfb xdotool x11-utils x11-xserver-utils xtrace xfonts-base openbox i3-wm weston xwayland sway kwin-wayland adwaita-icon-theme clang libclang-rt-14-dev
               desktop-file-utils lintian appstream man-db imagemagick valgrind g++-powerpc-linux-gnu gcc-powerpc-linux-gnu qemu-user
               dbus-daemon dbus-bin at-spi2-core python3-pyatspi orca procps
               locales fonts-liberation2 fonts-urw-base35 fonts-noto-core fonts-droid-fallback)
# The page build (scripts/web.sh): Debian's Emscripten, what fetches and unpacks giflib's source, and
# the compiler and zlib for the icon tool that draws the site's icons on this machine.
WEB_PACKAGES=(emscripten cmake python3 patch xz-utils ca-certificates g++ zlib1g-dev)
# The page's test in a real browser: Debian's chromium, driven from node through puppeteer-core.
# Read through the desktop's accessibility bus, chromium runs on Xvfb in a private session.
WEB_TEST_PACKAGES=(chromium nodejs fonts-dejavu-core xvfb imagemagick dbus-daemon dbus-bin at-spi2-core python3-pyatspi)
