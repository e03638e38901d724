#!/usr/bin/env bash
# Builds the Windows dependencies once, with the MinGW-w64 toolchain, into DIR
# (the build tree's deps/): glog from Debian's source package and GoogleTest
# from /usr/src/googletest into DIR/prefix, and DIR/boost, which shows Boost's
# header-only libraries without the rest of Linux's /usr/include.
#   tools/windows/deps.sh DIR
set -euo pipefail
deps=$(realpath -m "$1")
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
toolchain=$source_dir/cmake/MinGW-w64.cmake
prefix=$deps/prefix
mkdir -p "$deps"

# cross_build NAME SOURCE [cmake options...]: configure, build and install
# once; again when the options change.
cross_build() {
    local name=$1 source=$2; shift 2
    [ "$(cat "$deps/$name.done" 2>/dev/null)" = "$*" ] && return
    echo "Building $name for Windows"
    rm -rf "$deps/$name-build"
    cmake -S "$source" -B "$deps/$name-build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DTARVEX_WINDOWS_DEPS="$deps" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" "$@" >"$deps/$name.log"
    cmake --build "$deps/$name-build" --target install >>"$deps/$name.log"
    echo "$*" >"$deps/$name.done"
}

# Boost: a folder whose include/ holds only a link to Boost's headers, with a
# copy of Boost's CMake package files at the depth they expect.
if [ ! -e "$deps/boost.done" ]; then
    boost_config=$(dirname "$(dpkg -L libboost1.81-dev | grep -m1 '/cmake/Boost-[0-9.]*/BoostConfig.cmake$')")
    cmake_dir=$(dirname "$boost_config")
    rm -rf "$deps/boost"
    mkdir -p "$deps/boost/include" "$deps/boost/lib/x86_64-w64-mingw32/cmake"
    ln -s /usr/include/boost "$deps/boost/include/boost"
    cp -r "$boost_config" "$cmake_dir"/boost_headers-* "$deps/boost/lib/x86_64-w64-mingw32/cmake/"
    touch "$deps/boost.done"
fi

# glog: Debian's source package, fetched through an apt configuration of our
# own that has the deb-src entry (the system's is left as it is).
glog_source=$(find "$deps/src" -mindepth 1 -maxdepth 1 -type d -name 'google-glog-*' 2>/dev/null || true)
if [ -z "$glog_source" ]; then
    apt_dir=$deps/apt
    rm -rf "$apt_dir" "$deps/src"
    mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/sources.list.d" "$deps/src"
    . /etc/os-release
    archive=$(apt-get indextargets --format '$(REPO_URI) $(LABEL) $(RELEASE)' | awk -v release="$VERSION_CODENAME" '$2 == "Debian" && $3 == release { print $1; exit }')
    [ -n "$archive" ] || { echo "No Debian archive for $VERSION_CODENAME in the apt sources" >&2; exit 1; }
    echo "deb-src $archive $VERSION_CODENAME main" >"$apt_dir/sources.list"
    apt_options=(-q -o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
        -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o APT::Sandbox::User=root)
    apt-get "${apt_options[@]}" update >"$deps/apt.log"
    (cd "$deps/src" && apt-get "${apt_options[@]}" source google-glog >>"$deps/apt.log")
    glog_source=$(find "$deps/src" -mindepth 1 -maxdepth 1 -type d -name 'google-glog-*')
fi
# Its symbolizer, for glog's own crash handler, is not used. Debian's
# libglog.pc takes its library folder from LIB_INSTALL_DIR.
cross_build glog "$glog_source" -DBUILD_SHARED_LIBS=ON -DWITH_GFLAGS=OFF -DWITH_GTEST=OFF -DBUILD_TESTING=OFF -DWITH_UNWIND=OFF \
    -DWITH_SYMBOLIZE=OFF -DLIB_INSTALL_DIR=lib

cross_build googletest /usr/src/googletest -DBUILD_SHARED_LIBS=OFF
