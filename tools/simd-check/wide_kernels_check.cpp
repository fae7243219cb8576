// Loads wide_kernels.dll (beside this program) and runs its checks at four stack offsets.
// Prints the reports and exits with the number of failures (2 when the DLL is missing).
#include <windows.h>

#include <cstdio>

int main() {
    HMODULE module = LoadLibraryW(L"wide_kernels.dll");
    if (module == nullptr) {
        std::printf("FAIL wide_kernels.dll not loaded\n");
        return 2;
    }
    using CheckFn = int (*)(int, char*, int);
    auto check = reinterpret_cast<CheckFn>(
        reinterpret_cast<void*>(GetProcAddress(module, "CheckWideKernels")));
    if (check == nullptr) {
        std::printf("FAIL CheckWideKernels not exported\n");
        return 2;
    }
    int failures = 0;
    static char report[4096];
    for (int shift = 0; shift < 4; ++shift) {
        failures += check(shift, report, sizeof report);
        std::printf("stack shift %d bytes:\n%s", 16 * shift, report);
    }
    FreeLibrary(module);
    return failures;
}
