/*
 * Defines the single-stock ticker and the watchlist widgets, each with its own config intent type,
 * timeline provider and view. Both are medium and dark, in the extras category.
 */
#include "widgets/extras/stocks/StockWidgets.h"

#include "shared/look/VelkWidget.h"
#include "shared/widget/WidgetKinds.h"
#include "widgets/extras/stocks/StockProviders.h"
#include "widgets/extras/stocks/StockViews.h"

namespace velk {

using timeline::WidgetFamily;
using Tone = WidgetPalette::Tone;

timeline::WidgetDefinition StockWidget::body() const
{
    return velkWidget<StockConfigIntent>({kinds::stock, "Ticker", "A stock and its day, in dots.", WidgetFamily::medium,
                                          Tone::dark, GalleryCategory::extras},
                                         StockTimelineProvider{},
                                         [](const StockTimelineProvider::Entry& e, const WCtx& ctx) -> view::View {
                                             // Each lambda hands the entry's data to its view
                                             // unchanged.
                                             return StockView{e.data, ctx};
                                         });
}

timeline::WidgetDefinition WatchlistWidget::body() const
{
    return velkWidget<WatchlistConfigIntent>(
        {kinds::watchlist, "Watchlist", "Three stocks at a glance.", WidgetFamily::medium, Tone::dark,
         GalleryCategory::extras},
        WatchlistTimelineProvider{}, [](const WatchlistTimelineProvider::Entry& e, const WCtx& ctx) -> view::View {
            return StockWatchlistView{e.data, ctx};
        });
}

} // namespace velk
