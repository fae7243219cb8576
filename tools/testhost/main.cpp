// testhost.exe: a small host for filter plug-ins, run under Wine by the integration tests.
//
// It loads a .8bf the way a host editor does: reads the "PIPL" descriptor 16000 from the DLL
// as a data file, loads the DLL, resolves the entry point the descriptor names, fills a zeroed
// filter record of 608 bytes, and calls the selectors in a host's order (parameters, prepare,
// start, continue until every rectangle is empty, finish). advanceState hands out buffers for
// the requested rectangle with tight or padded rows (outRowBytes different from inRowBytes);
// the output starts as a copy of the input and is taken into the image only when start
// succeeds. The DLL is unloaded after each run and loaded again for the next.
//
// Options (also printed by --help):
//   --plugin FILE.8bf  --mode gray8|gray16|rgb8|rgb16|N  --width N --height N
//   --rect T,L,B,R  --filter-case N  --rows tight|padded|padded-no-out
//   --input FILE  --output FILE  --report FILE  --repeat N  --about
//   --continue-after-error  --advance-state-error N  --null-buffers  --no-press-ok
//   --timeout SECONDS  --script ACTIONS|@FILE (drives the dialog by widget name, ui_script.h)
//
// The report has one "key value" line per fact, each key prefixed with "runN." for run N:
// the descriptor as parsed (pipl.*), the version resource (version.*), the result of each
// selector (selector.*), maxSpace/bufferSpace after prepare, the rectangles after start and
// after continue, the row strides handed out, whether the plug-in kept to its buffers
// (output.buffers_intact), a checksum of the image after the run (output.fnv1a), the message
// boxes the plug-in raised (message.N "caption|text", pressed OK by a watcher thread), whether
// the plug-in changed the thread's DPI awareness, whether the DLL was unloaded, and the window
// classes of the plug-in's windows still registered after unloading (classes_left, "-" none).
#include <windows.h>

#include <shellapi.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "host/pipl.h"
#include "platform/win32/text_win32.h"
#include "tools/testhost/address_space.h"
#include "tools/testhost/dialog_watcher.h"
#include "tools/testhost/host_session.h"
#include "tools/testhost/options.h"
#include "tools/testhost/report.h"
#include "tools/testhost/ui_script.h"

namespace corvex::testhost {
namespace {

using platform::win32::Narrow;
using platform::win32::Widen;

constexpr int kExitOk = 0;
constexpr int kExitBadOptions = 1;
constexpr int kExitLoadFailed = 2;
constexpr int kExitTimeout = 3;

std::string Hex(const std::vector<std::uint8_t>& data) {
    std::string out;
    char buf[4];
    for (std::uint8_t b : data) {
        std::snprintf(buf, sizeof buf, "%02x", b);
        out += buf;
    }
    return out;
}

std::uint64_t Fnv1a(const std::vector<std::uint8_t>& data) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (std::uint8_t b : data) h = (h ^ b) * 0x100000001b3ull;
    return h;
}

// Reads and reports the descriptor without running any of the DLL's code. Returns the entry
// point it names ("PluginMain" when absent).
std::string ReportPipl(const std::wstring& path, Report& report) {
    std::string entry = "PluginMain";
    HMODULE data = LoadLibraryExW(path.c_str(), nullptr,
                                  LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (data == nullptr) {
        report.Line("pipl.found", 0);
        return entry;
    }
    HRSRC resource = FindResourceExW(data, L"PIPL", MAKEINTRESOURCEW(host::kPiplResourceId),
                                     MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    HGLOBAL loaded = resource != nullptr ? LoadResource(data, resource) : nullptr;
    const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
    report.Line("pipl.found", bytes != nullptr ? 1 : 0);
    if (bytes != nullptr) {
        const DWORD size = SizeofResource(data, resource);
        report.Line("pipl.size", size);
        const auto parsed = host::ParsePipl(static_cast<const std::uint8_t*>(bytes), size);
        report.Line("pipl.parsed", parsed ? 1 : 0);
        if (parsed) {
            report.Line("pipl.format", parsed->format);
            report.Line("pipl.version", parsed->version);
            report.Line("pipl.count", static_cast<long long>(parsed->properties.size()));
            std::string keys, lengths;
            for (const host::PiplProperty& p : parsed->properties) {
                if (!keys.empty()) {
                    keys += ',';
                    lengths += ',';
                }
                keys += p.key;
                lengths += std::to_string(p.data.size());
                if (p.vendor != "8BIM" || p.id != 0) report.Line("pipl.odd_property", p.key);
                std::string value = Hex(p.data);
                if (p.key == "kind" && p.data.size() >= 4) value = host::FourCharCode(p.data.data());
                if (p.key == "name" || p.key == "catg") value = host::PascalString(p.data);
                if (p.key == "8664" || p.key == "enbl") value = host::CString(p.data);
                if (p.key == "8664") entry = value;
                report.Line("pipl." + p.key, value);
            }
            report.Line("pipl.keys", keys);
            report.Line("pipl.lengths", lengths);
        }
    }
    FreeLibrary(data);
    return entry;
}

void ReportVersion(const std::wstring& path, Report& report) {
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
    std::vector<std::uint8_t> info(size);
    if (size == 0 || !GetFileVersionInfoW(path.c_str(), 0, size, info.data())) {
        report.Line("version.found", 0);
        return;
    }
    report.Line("version.found", 1);
    for (const wchar_t* name : {L"FileDescription", L"ProductName", L"FileVersion"}) {
        const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
        void* value = nullptr;
        UINT length = 0;
        if (VerQueryValueW(info.data(), key.c_str(), &value, &length) && length > 0) {
            report.Line("version." + Narrow(name), Narrow(static_cast<const wchar_t*>(value)));
        }
    }
}

// The calling thread's DPI awareness (-1 where the system cannot tell); a plug-in must leave
// the host's as it found it.
int DpiAwareness() {
    using GetContext = DPI_AWARENESS_CONTEXT(WINAPI*)();
    using GetAwareness = DPI_AWARENESS(WINAPI*)(DPI_AWARENESS_CONTEXT);
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    auto get_context = reinterpret_cast<GetContext>(
        reinterpret_cast<void*>(GetProcAddress(user32, "GetThreadDpiAwarenessContext")));
    auto get_awareness = reinterpret_cast<GetAwareness>(
        reinterpret_cast<void*>(GetProcAddress(user32, "GetAwarenessFromDpiAwarenessContext")));
    if (get_context == nullptr || get_awareness == nullptr) return -1;
    return static_cast<int>(get_awareness(get_context()));
}

bool ReadRaw(const std::string& path, std::vector<std::uint8_t>& out) {
    std::ifstream in(std::filesystem::path(Widen(path)), std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), {});
    return true;
}

bool WriteRaw(const std::string& path, const std::vector<std::uint8_t>& data) {
    std::ofstream out(std::filesystem::path(Widen(path)), std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    return bool(out);
}

int Run(const std::vector<std::string>& args) {
    std::string error;
    bool help = false;
    const auto options = ParseOptions(args, error, help);
    if (help) {
        std::fputs(kUsage, stdout);
        return kExitOk;
    }
    if (!options) {
        std::fprintf(stderr, "testhost: %s (try --help)\n", error.c_str());
        return kExitBadOptions;
    }
    std::FILE* out = stdout;
    if (!options->report.empty()) {
        out = _wfopen(Widen(options->report).c_str(), L"wb");
        if (out == nullptr) {
            std::fprintf(stderr, "testhost: cannot write %s\n", options->report.c_str());
            return kExitBadOptions;
        }
    }
    Report report(out);

    // A plug-in that hangs must not hang the tests.
    std::thread([out, seconds = options->timeout_seconds] {
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        std::fprintf(out, "timeout %d\n", seconds);
        std::fflush(out);
        ExitProcess(kExitTimeout);
    }).detach();

    const ImageShape shape = ShapeOf(options->image_mode);
    std::vector<std::uint8_t> image;
    const std::size_t expected_size =
        std::size_t(options->width) * options->height * shape.planes * shape.bytes_per_sample;
    if (options->input.empty()) {
        image = MakePattern(*options);
    } else if (!ReadRaw(options->input, image) || image.size() != expected_size) {
        std::fprintf(stderr, "testhost: %s is not a raw image of %zu bytes\n",
                     options->input.c_str(), expected_size);
        return kExitBadOptions;
    }

    std::vector<ScriptAction> script;
    try {
        if (!options->script.empty()) script = ParseScript(LoadScriptArgument(options->script));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "testhost: %s\n", error.what());
        return kExitBadOptions;
    }

    const std::wstring path = Widen(options->plugin);
    DialogWatcher watcher(options->press_ok);
    std::vector<std::uint8_t> result = image;
    for (int run = 1; run <= options->repeat; ++run) {
        report.SetPrefix("run" + std::to_string(run) + ".");
        const std::string entry_name = ReportPipl(path, report);
        ReportVersion(path, report);

        HMODULE module = LoadLibraryW(path.c_str());
        if (module == nullptr) {
            report.Line("load.error", static_cast<long long>(GetLastError()));
            return kExitLoadFailed;
        }
        auto entry = reinterpret_cast<PluginEntry>(
            reinterpret_cast<void*>(GetProcAddress(module, entry_name.c_str())));
        if (entry == nullptr) {
            report.Line("load.error", "no entry point " + entry_name);
            FreeLibrary(module);
            return kExitLoadFailed;
        }
        wchar_t loaded_name[MAX_PATH] = {};
        GetModuleFileNameW(module, loaded_name, MAX_PATH);

        const int dpi_before = DpiAwareness();
        const std::string run_prefix = "run" + std::to_string(run) + ".";
        for (int pass = 1; pass <= options->passes; ++pass) {
            report.SetPrefix(pass == 1 ? run_prefix
                                       : run_prefix + "pass" + std::to_string(pass) + ".");
            HostSession session(*options, image);
            if (options->scarce_memory_mb > 0) {
                const std::size_t hole = std::size_t(options->scarce_memory_mb) << 20;
                session.SetAfterRequest([hole, &report]() -> std::shared_ptr<void> {
                    auto squeeze = std::make_shared<AddressSpaceSqueeze>(hole);
                    report.Line("scarce_memory.reserved_mb",
                                static_cast<long long>(squeeze->ReservedBytes() >> 20));
                    return squeeze;
                });
            }
            std::optional<ScriptThread> driver;
            if (!script.empty()) driver.emplace(script, out);
            if (options->about) {
                session.RunAbout(entry, report);
            } else {
                session.RunFilter(entry, report);
            }
            if (driver) report.Line("script", driver->Join() ? "ok" : "failed");
            result = session.Result();
            report.Line("output.fnv1a", std::to_string(Fnv1a(result)));

            const auto messages = watcher.TakeMessages();
            report.Line("message.count", static_cast<long long>(messages.size()));
            for (std::size_t i = 0; i < messages.size(); ++i) {
                report.Line("message." + std::to_string(i + 1), messages[i]);
            }
        }
        report.SetPrefix(run_prefix);

        const std::set<std::wstring> classes = watcher.TakeWindowClasses();
        report.Line("dpi_awareness_changed", DpiAwareness() != dpi_before ? 1 : 0);
        FreeLibrary(module);
        report.Line("unloaded", GetModuleHandleW(loaded_name) == nullptr ? 1 : 0);
        // A class the plug-in registered and left behind would make its next load fail.
        std::string left;
        for (const std::wstring& name : classes) {
            WNDCLASSEXW info{};
            info.cbSize = sizeof info;
            WNDCLASSEXW system_info = info;  // system classes answer for every instance
            if (GetClassInfoExW(module, name.c_str(), &info) &&
                !GetClassInfoExW(nullptr, name.c_str(), &system_info)) {
                if (!left.empty()) left += ',';
                left += Narrow(name);
            }
        }
        report.Line("classes_left", left.empty() ? "-" : left);
    }
    report.SetPrefix("");
    if (!options->output.empty() && !WriteRaw(options->output, result)) {
        std::fprintf(stderr, "testhost: cannot write %s\n", options->output.c_str());
        return kExitBadOptions;
    }
    report.Line("done", options->repeat);
    if (out != stdout) std::fclose(out);
    return kExitOk;
}

}  // namespace
}  // namespace corvex::testhost

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(corvex::platform::win32::Narrow(argv[i]));
    LocalFree(argv);
    return corvex::testhost::Run(args);
}
