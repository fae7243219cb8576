// The Simple Deconvolution plug-in's settings: its dialog's section of the settings file
// and the options of `corvex simple-deconvolution`. The order is the one in which the
// dialog reads and writes its keys (a new file lists them so).
#pragma once

#include "math/blur_kernel.h"
#include "plugins/halden/sd_deconvolution.h"
#include "ui/settings_table.h"

namespace corvex::halden {

inline constexpr char kSettingsSection[] = "SimpleDeconvolution";

// The engine's method and kernel shape for each item of the lists.
inline constexpr TSDDeconvolutionType kMethodOfItem[] = {
    TSDDeconvolutionType::Van_Cittert, TSDDeconvolutionType::Jansen_Van_Cittert,
    TSDDeconvolutionType::Landweber, TSDDeconvolutionType::Lucy_Richardson,
    TSDDeconvolutionType::Maximum_Entropy};
inline constexpr math::TPSFType kPSFTypeOfItem[] = {
    math::TPSFType::PSF_GAUSSIAN, math::TPSFType::PSF_EXPONENTIAL,
    math::TPSFType::PSF_LORENTZIAN, math::TPSFType::PSF_CAUCHY};

// The kernel size's bar is logarithmic: position 1000 * log10(10 * size), so the stored
// default 1301 shows 2.
inline const ui::SettingsTable kSDDeconvolutionSettings = {
    {.kind = ui::SettingKind::kItem,
     .key = "DeconvolutionType",
     .stored_default = 0,
     .option = "method",
     .help = "deconvolution method",
     .items = {"Van Cittert", "Jansen Van Cittert", "Landweber", "Lucy Richardson",
               "Maximum Entropy"},
     .words = {"van-cittert", "jansen-van-cittert", "landweber", "lucy-richardson",
               "maximum-entropy"}},
    {.kind = ui::SettingKind::kItem,
     .key = "BlurKernelType",
     .stored_default = 0,
     .option = "kernel",
     .help = "blur kernel shape",
     .items = {"Gaussian", "Exponential", "Lorentzian", "Cauchy"},
     .words = {"gaussian", "exponential", "lorentzian", "cauchy"}},
    {.kind = ui::SettingKind::kPosition,
     .key = "Iterations",
     .stored_default = 10,
     .option = "iterations",
     .help = "number of iterations (rounded to a whole number)",
     .position_min = 1,
     .position_max = 1000,
     .value_min = 1,
     .value_max = 1000,
     .value_default = 10},
    {.kind = ui::SettingKind::kPosition,
     .key = "BlurKernelSize",
     .stored_default = 1301,
     .option = "kernel-size",
     .help = "blur kernel size",
     .position_min = 10,
     .position_max = 2000,
     .value_min = 0.01,
     .value_max = 20,
     .value_default = 2},
    {.kind = ui::SettingKind::kPosition,
     .key = "Strength",
     .stored_default = 200,
     .option = "strength",
     .help = "deconvolution strength (Van Cittert, Lucy-Richardson)",
     .position_min = 1,
     .position_max = 1000,
     .value_min = 0.01,
     .value_max = 10,
     .value_default = 2},
    {.kind = ui::SettingKind::kSwitch,
     .key = "LinearColorSpace",
     .stored_default = 1,
     .option = "linear",
     .help = "process in linear light"},
    {.kind = ui::SettingKind::kSwitch,
     .key = "Aggressive",
     .stored_default = 0,
     .option = "aggressive",
     .help = "Lucy-Richardson feeds each estimate back into the image"},
    {.kind = ui::SettingKind::kSwitch,
     .key = "SuppressHalos",
     .stored_default = 0,
     .option = "suppress-halos",
     .help = "softly limit brightening to 1.15 times the original luminance"},
};

}  // namespace corvex::halden
