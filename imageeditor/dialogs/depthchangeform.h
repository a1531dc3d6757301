#pragma once
// The rules of the depth reduction dialog TDepthDownForm without its
// widgets: which of its choices the target depth allows, how a click on a
// palette button changes that, and the conversion the choices ask for.
//
// The rule, for every target and palette:
// - 1 bit: neither palette can be chosen, no ordered dither, no system
//   colours; 2 colours.
// - 4 bits: both palettes, no ordered dither, no system colours; 16 colours.
// - 8 bits: the ordered dither only with the standard palette, the system
//   colours only with the optimised one; 256 colours.
// The method is always nearest colour or error diffusion, so a chosen
// dither that the rule takes away becomes error diffusion.

#include "filters/depth.h"

#include <cstdint>

namespace imageeditor {

class TDepthChangeForm {
public:
    // Which controls of the dialog can be used.
    struct Enabled {
        bool OptPalCheck = true;
        bool StdPalCheck = true;
        bool NearCheck = true;
        bool DitherCheck = true;
        bool FSErrCheck = true;
        bool WinColCheck = true;
        bool operator==(const Enabled&) const = default;
    };

    // The choices as the dialog opens: the optimised palette, error
    // diffusion, the system colours on.
    TDepthChangeForm() = default;
    TDepthChangeForm(bool standard, int32_t method, bool windowsColours);

    // The dialog is opened for target 1, 4 or 8 bits (others are taken as
    // 8): the rule applied for it and the current palette.
    void Prepare(int32_t target);
    // "&Optimierte Palette" (standard false) or "&Standart-Palette" clicked.
    void PaletteClick(bool standard);
    // A method chosen: filters::NearestColour, ErrorDiffusion or
    // OrderedDither; a disabled one is not taken.
    void MethodClick(int32_t method);
    // "&Windows Farben einbinden" ticked or cleared (while it can be).
    void WinColClick(bool on);

    int32_t target() const { return m_target; }
    bool standard() const { return m_standard; }
    int32_t method() const { return m_method; }
    // The check box's state, also while it is disabled.
    bool windowsColours() const { return m_windowsColours; }
    const Enabled& enabled() const { return m_enabled; }
    // 2, 16 or 256.
    int32_t colourCount() const;

    // The conversion asked for: the system colours only while their box
    // can be used.
    filters::DepthDownOptions options() const;

private:
    void applyRule();

    int32_t m_target = 8;
    bool m_standard = false;
    int32_t m_method = filters::ErrorDiffusion;
    bool m_windowsColours = true;
    Enabled m_enabled;
};

} // namespace imageeditor
