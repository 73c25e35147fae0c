/*
 * Defines the daily quote and inbox widgets. Each is a LocalProvider pairing a sample with a live
 * reader, plus a lambda that hands the entry's data to its view.
 */
#include "widgets/extras/info/QuoteInboxWidgets.h"

#include "platform/core/Clock.h"
#include "shared/data/media/MediaBridge.h"
#include "shared/data/sky/QuoteProvider.h"
#include "shared/look/VelkWidget.h"
#include "shared/widget/LocalProvider.h"
#include "shared/widget/WidgetKinds.h"
#include "widgets/extras/info/QuoteInboxViews.h"

namespace velk {

using timeline::WidgetFamily;
using Tone = WidgetPalette::Tone;

timeline::WidgetDefinition QuoteWidget::body() const
{
    // The lambda asks QuoteProvider for the quote for the clock's current time on each call,
    // rather than once.
    return velkWidget<SurfaceConfigIntent>(
        {kinds::quote, "Daily Quote", "One good line a day.", WidgetFamily::medium, Tone::light,
         GalleryCategory::extras},
        LocalProvider<QuoteItem>{QuoteItem{QStringLiteral("Simplicity is the ultimate sophistication."),
                                           QStringLiteral("Leonardo da Vinci")},
                                 [] { return QuoteProvider::today(Clock::now()); }, 360},
        [](const VelkEntry<QuoteItem>& e, const WCtx& ctx) -> view::View {
            return QuoteView{e.data, ctx};
        });
}

timeline::WidgetDefinition InboxWidget::body() const
{
    // The data stays optional: when MediaBridge::inbox() gives nothing, InboxView receives the
    // empty optional and draws from it.
    return velkWidget<SurfaceConfigIntent>(
        {kinds::inbox, "Inbox", "Unread mail at a glance.", WidgetFamily::small, Tone::dark, GalleryCategory::extras},
        LocalProvider<std::optional<InboxSnapshot>>{&InboxSnapshot::sample, [] { return MediaBridge::inbox(); }, 15},
        [](const VelkEntry<std::optional<InboxSnapshot>>& e, const WCtx& ctx) -> view::View {
            return InboxView{e.data, ctx};
        });
}

} // namespace velk
