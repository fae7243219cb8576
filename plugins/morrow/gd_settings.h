// The deconvolution deblur plug-in's settings: its dialog's section of the settings file, in
// the order the dialog reads and writes them.
#pragma once

#include "plugins/morrow/gd_types.h"
#include "ui/settings_table.h"

namespace corvex::morrow {

inline constexpr char kSettingsSection[] = "GeneralDeconvolution";

// The engine's enumerations for each item of the dialog's lists.
inline constexpr TGDDeconvolutionType kDeconTypeOfItem[] = {
    TGDDeconvolutionType::GD_VC, TGDDeconvolutionType::GD_JVC, TGDDeconvolutionType::GD_LW,
    TGDDeconvolutionType::GD_LR, TGDDeconvolutionType::GD_ME, TGDDeconvolutionType::GD_TV,
    TGDDeconvolutionType::GD_WD};
inline constexpr TGDPSFType kPSFTypeOfItem[] = {TGDPSFType::GD_PARAMETRIC,
                                                TGDPSFType::GD_MOTIONBLUR};

// Size ranges of the two kernel types: the parametric size and the motion-blur length.
struct SizeRange {
    double value_max;
    std::int32_t position_max;
    std::int32_t frequency;
};
inline constexpr SizeRange kParametricSizeRange = {10.0, 1000, 50};
inline constexpr SizeRange kMotionSizeRange = {100.0, 10000, 500};

// Stored positions: size = position / 100, kurtosis and strength = position / 10, aspect
// ratio = 1 - position / 100, the others = position. The size entry holds the parametric
// range; the dialog widens it for the motion-blur kernel. The iteration count is typed as
// any number and rounded by its bar, as the dialog's edit does.
inline const ui::SettingsTable kGDSettings = {
    {.kind = ui::SettingKind::kPosition, .key = "BlurKernelSize", .stored_default = 200,
     .option = "size",
     .help = "kernel size (parametric, at most 10) or motion-blur length, in steps of 0.01 "
             "from 0.1",
     .position_min = 10, .position_max = 1000, .value_min = 0.01, .value_max = 10,
     .value_default = 2},
    {.kind = ui::SettingKind::kPosition, .key = "BlurKernelKurtosis", .stored_default = 20,
     .option = "kurtosis",
     .help = "shape of the parametric kernel (2 is a Gaussian), in steps of 0.1 from 0.1",
     .position_min = 1, .position_max = 100, .value_min = 0.01, .value_max = 10,
     .value_default = 2},
    {.kind = ui::SettingKind::kPosition, .key = "BlurKernelAngle", .stored_default = 0,
     .option = "angle", .help = "kernel angle of rotation in degrees", .position_min = 0,
     .position_max = 180, .value_min = 0, .value_max = 180, .value_default = 0},
    {.kind = ui::SettingKind::kPosition, .key = "BlurKernelAspectRatio", .stored_default = 0,
     .option = "aspect-ratio", .help = "kernel aspect ratio (parametric)", .position_min = 0,
     .position_max = 100, .value_min = 0.01, .value_max = 1, .value_default = 1},
    {.kind = ui::SettingKind::kItem, .key = "BlurKernelType", .stored_default = 0,
     .option = "kernel", .help = "blur kernel type", .items = {"Parametric", "Motion blur"},
     .words = {"parametric", "motion"}},
    {.kind = ui::SettingKind::kItem, .key = "DeconvolutionType", .stored_default = 3,
     .option = "method", .help = "deconvolution method",
     .items = {"Van Cittert", "Jansen Van Cittert", "Landweber", "Lucy Richardson",
               "Maximum Entropy", "Total Variation", "Weighted Derivative"},
     .words = {"van-cittert", "jansen-van-cittert", "landweber", "lucy-richardson",
               "maximum-entropy", "total-variation", "weighted-derivative"}},
    {.kind = ui::SettingKind::kItem, .key = "DeconvolutionTarget", .stored_default = 0,
     .option = "target", .help = "channels to deconvolve",
     .items = {"Luminance Channel", "RGB Channels"}, .words = {"luminance", "rgb"}},
    {.kind = ui::SettingKind::kPosition, .key = "Iterations", .stored_default = 10,
     .option = "iterations", .help = "number of iterations (rounded to a whole number)",
     .position_min = 1, .position_max = 100, .value_min = 1, .value_max = 100,
     .value_default = 10},
    {.kind = ui::SettingKind::kPosition, .key = "Smoothing", .stored_default = 10,
     .option = "smoothing", .help = "smoothing (total variation, weighted derivative)",
     .position_min = 1, .position_max = 100, .value_min = 1, .value_max = 100,
     .value_default = 10},
    {.kind = ui::SettingKind::kPosition, .key = "Strength", .stored_default = 10,
     .option = "strength", .help = "strength (Van Cittert, Lucy-Richardson), in steps of 0.1",
     .position_min = 1, .position_max = 100, .value_min = 1, .value_max = 10,
     .value_default = 1},
    {.kind = ui::SettingKind::kSwitch, .key = "LinearColorSpace", .stored_default = 1,
     .option = "linear", .help = "process in linear light"},
    {.kind = ui::SettingKind::kSwitch, .key = "Dering", .stored_default = 0,
     .option = "dering", .help = "reduce ringing"},
    {.kind = ui::SettingKind::kPosition, .key = "DeringAmount", .stored_default = 50,
     .option = "dering-amount", .help = "deringing strength in whole percent from 1",
     .position_min = 1, .position_max = 100, .value_min = 0, .value_max = 100, .value_default = 50},
};

}  // namespace corvex::morrow
