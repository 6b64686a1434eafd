# A stand-in for the NDK's toolchain file that points at the host compiler: it only lets the
# Android branch of CMakeLists.txt be configured (and so checked) on a machine without the NDK.
# It builds nothing that runs on a phone. Used by scripts/check-android-cmake.sh.
set(ANDROID TRUE)
set(ANDROID_ABI arm64-v8a)
set(ANDROID_PLATFORM 24)
set(CMAKE_C_COMPILER cc)
set(CMAKE_CXX_COMPILER c++)
