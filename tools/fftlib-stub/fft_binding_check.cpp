// Checks the binding of the fast FFT library on Windows (run under Wine by the tests):
// installs the stub library (CXMath64.dll beside this program) in the common program
// files folder, writes or removes the switch file, and checks which path each new
// container takes and that the results keep the contract. Prints one line per check and
// exits with the number of failed checks.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "math/fft_data_container.h"
#include "math/fft_library.h"
#include "platform/profile.h"
#include "platform/shared_library.h"

namespace fs = std::filesystem;
using corvex::math::TFFTDataContainer;

namespace {

int g_failed = 0;

void Check(bool ok, const std::string& what) {
    std::printf("%s %s\n", ok ? "PASS" : "FAIL", what.c_str());
    if (!ok) ++g_failed;
}

using CallsFn = std::int32_t (*)(std::int32_t);

int Calls(const corvex::platform::SharedLibrary& stub, int entry) {
    auto calls = reinterpret_cast<CallsFn>(stub.Symbol("CorvexFftStubCalls"));
    return calls ? calls(entry) : -1;
}

// Delta at (0, 0): the spectrum is 1 everywhere and the inverse gives the delta back.
bool DeltaRoundTrip(TFFTDataContainer& fft) {
    fft.ZeroComplexData();
    fft.SetPixel(0, 0, 1.0f);
    fft.SetComplexPixel(1, 1, {0.0f, 3.0f});  // must be ignored
    fft.SetPixel(1, 1, 0.0f);
    fft.ForwardFFT();
    bool ok = true;
    for (int y = 0; y < fft.Height(); ++y) {
        for (int x = 0; x < fft.Width(); ++x) {
            const auto c = fft.GetComplexPixel(x, y);
            ok = ok && std::abs(c.Real - 1.0f) < 1e-5f && std::abs(c.Imag) < 1e-5f;
        }
    }
    fft.InverseFFT();
    for (int y = 0; y < fft.Height(); ++y) {
        for (int x = 0; x < fft.Width(); ++x) {
            ok = ok && std::abs(fft.GetPixel(x, y) - (x == 0 && y == 0 ? 1.0f : 0.0f)) < 1e-5f;
        }
    }
    return ok;
}

void WriteSwitch(const fs::path& file, const std::string& value) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "[Advanced]\r\nUseFastFFTLibrary=" << value << "\r\n";
}

}  // namespace

int main(int, char** argv) {
    const fs::path stub_source = fs::path(argv[0]).parent_path() / "CXMath64.dll";
    const fs::path library = corvex::math::FastFftLibraryPath();
    const fs::path switch_file = corvex::math::FftSwitchFilePath();
    std::printf("library %s\nswitch %s\n", library.string().c_str(), switch_file.string().c_str());
    Check(library.filename() == "CXMath64.dll" && library.parent_path().filename() == "Corvex PS",
          "library path is <common files>\\Corvex PS\\CXMath64.dll");

    fs::create_directories(library.parent_path());
    fs::copy_file(stub_source, library, fs::copy_options::overwrite_existing);
    fs::remove(switch_file);
    const corvex::platform::SharedLibrary stub(library.string());
    Check(stub.IsLoaded(), "stub library loads");

    {
        TFFTDataContainer fft(8, 6, true);
        Check(fft.UsesFastLibrary(), "no switch file: library path taken");
        Check(DeltaRoundTrip(fft), "library path keeps the contract");
        Check(Calls(stub, 2) == 1 && Calls(stub, 3) == 1, "plane-pair entries called once each");
        Check(Calls(stub, 0) == 0 && Calls(stub, 1) == 0, "interleaved entries never called");
    }
    WriteSwitch(switch_file, "2");
    {
        TFFTDataContainer fft(8, 6, true);
        Check(fft.UsesFastLibrary(), "switch 2 reads as on");
    }
    WriteSwitch(switch_file, "0");
    {
        TFFTDataContainer fft(8, 6, true);
        Check(!fft.UsesFastLibrary(), "switch 0: built-in path despite the library");
        Check(DeltaRoundTrip(fft), "built-in path keeps the contract");
        Check(Calls(stub, 2) == 1 && Calls(stub, 3) == 1, "library not called when switched off");
    }
    WriteSwitch(switch_file, "abc");
    {
        TFFTDataContainer fft(5, 3, true);
        Check(fft.UsesFastLibrary(), "unreadable switch value gives the default (on)");
    }
    fs::remove(switch_file);
    {
        // The container holds its own reference: the library stays usable while it lives.
        TFFTDataContainer fft(4, 4, true);
        Check(fft.UsesFastLibrary() && DeltaRoundTrip(fft), "second container, own reference");
    }
    return g_failed;
}
