/*
 * Holds the depth dialog's choices and the controls they leave usable, without widgets. Every
 * change of target or palette reruns applyRule, and each click method ignores a choice that the
 * current m_enabled forbids.
 */
#include "imageeditor/dialogs/depthchangeform.h"

namespace imageeditor {

TDepthChangeForm::TDepthChangeForm(bool standard, int32_t method, bool windowsColours)
    : m_standard(standard), m_windowsColours(windowsColours)
{
    // Only nearest colour and ordered dither are taken; any other value leaves the member default,
    // ErrorDiffusion.
    if (method == filters::NearestColour || method == filters::OrderedDither)
        m_method = method;
    // Runs with the default target 8, so a remembered dither together with the optimised palette
    // already becomes error diffusion here.
    applyRule();
}

void TDepthChangeForm::Prepare(int32_t target)
{
    m_target = target == 1 || target == 4 ? target : 8;
    applyRule();
}

void TDepthChangeForm::PaletteClick(bool standard)
{
    if (standard ? !m_enabled.StdPalCheck : !m_enabled.OptPalCheck)
        return;
    m_standard = standard;
    applyRule();
}

void TDepthChangeForm::MethodClick(int32_t method)
{
    const bool allowed = method == filters::NearestColour    ? m_enabled.NearCheck
                         : method == filters::ErrorDiffusion ? m_enabled.FSErrCheck
                         : method == filters::OrderedDither  ? m_enabled.DitherCheck
                                                             : false;
    if (allowed)
        m_method = method;
}

void TDepthChangeForm::WinColClick(bool on)
{
    if (m_enabled.WinColCheck)
        m_windowsColours = on;
}

int32_t TDepthChangeForm::colourCount() const
{
    return m_target == 1 ? 2 : m_target == 4 ? 16 : 256;
}

void TDepthChangeForm::applyRule()
{
    m_enabled = Enabled{};
    switch (m_target) {
    case 1:
        m_enabled.OptPalCheck = false;
        m_enabled.StdPalCheck = false;
        m_enabled.DitherCheck = false;
        m_enabled.WinColCheck = false;
        break;
    case 4:
        m_enabled.DitherCheck = false;
        m_enabled.WinColCheck = false;
        break;
    default:
        m_enabled.DitherCheck = m_standard;
        m_enabled.WinColCheck = !m_standard;
        break;
    }
    // For example, at 8 bits, switching from standard with dither to optimised gives error
    // diffusion; switching back does not restore the dither.
    if (m_method == filters::OrderedDither && !m_enabled.DitherCheck)
        m_method = filters::ErrorDiffusion;
}

filters::DepthDownOptions TDepthChangeForm::options() const
{
    filters::DepthDownOptions o;
    o.target = m_target;
    o.colours = colourCount();
    o.optimised = !m_standard;
    o.method = m_method;
    // The box's state is kept while it is disabled, but at 1 or 4 bits it never reaches the
    // conversion.
    o.windowsColours = m_windowsColours && m_enabled.WinColCheck;
    return o;
}

} // namespace imageeditor
