#!/usr/bin/env bash
# The Debian packages the game needs to build and run, and the ones its tests add.
BUILD_PACKAGES=(build-essential cmake pkg-config libsdl2-dev libsdl2-ttf-dev libgif-dev
                libfontconfig-dev fonts-dejavu-core)
TEST_PACKAGES=(libgtest-dev googletest xvfb xdotool x11-utils xfonts-base clang libclang-rt-14-dev
               desktop-file-utils imagemagick valgrind g++-powerpc-linux-gnu gcc-powerpc-linux-gnu qemu-user)
