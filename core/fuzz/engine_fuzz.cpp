// The typing engine under every option and any run of keys: no crash, no undefined behaviour,
// and the host's screen always matches what the engine believes (see engine_check.hpp).
#include "engine_check.hpp"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const lurvin_test::EngineCase c = lurvin_test::decode_case(data, size);
    if (const auto error = lurvin_test::check_engine_case(c)) {
        std::fprintf(stderr, "engine invariant broken: %s\n", error->c_str());
        std::abort();
    }
    return 0;
}
