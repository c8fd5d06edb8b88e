# The system of a WebAssembly module that WASI's calls serve, which CMake
# 3.25 does not know: its programs are modules, and nothing else differs
# from CMake's defaults.
set(CMAKE_EXECUTABLE_SUFFIX .wasm)
