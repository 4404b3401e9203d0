// varnel/shell/render_config.cpp: the renderer configuration from the built-in font table.
#include "varnel/shell/render_config.h"

#include "base/fonts.h"

namespace varnel {

// Fills one configuration from the built-in faces, the caller's fallback fonts and its raster
// thread count; the icon face is left empty.
renderer::Renderer_Config render_config(std::span<const renderer::Fallback_Font> fallbacks, uint32_t threads) {
    using base::Font_Slot;
    renderer::Renderer_Config config;
    config.sans = base::builtin_font(Font_Slot::Sans_Regular).data;
    config.sans_bold = base::builtin_font(Font_Slot::Sans_Bold).data;
    config.mono = base::builtin_font(Font_Slot::Mono_Regular).data;
    config.icons = {};
    config.sans_italic = base::builtin_font(Font_Slot::Sans_Italic).data;
    config.sans_bold_italic = base::builtin_font(Font_Slot::Sans_Bold_Italic).data;
    config.mono_bold = base::builtin_font(Font_Slot::Mono_Bold).data;
    // The entries are copied into the configuration's own list, so the span itself is needed only
    // during this call.
    config.fallbacks.assign(fallbacks.begin(), fallbacks.end());
    config.thread_count = threads;
    return config;
}

}  // namespace varnel
