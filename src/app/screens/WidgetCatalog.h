#pragma once
// The gallery's list of every widget: the bundle's widgets filed by the category each declares,
// category by category in the sidebar's order, bundle order within one. A card is drawn by the
// bundle's own definition of the widget through the root the host uses, so a card and a placed
// widget are one and the same drawing.
#include "platform/timeline/WidgetDefinition.h"
#include "shared/look/VelkWidget.h"

#include <QSizeF>
#include <QString>
#include <array>
#include <optional>
#include <vector>

namespace velk::app {

struct CatalogWidget {
    using Category = GalleryCategory;
    using Size = timeline::WidgetFamily;

    QString kind;
    QString name;
    Category category = Category::clocks;
    Size size = Size::small;
    // The bundle's widget, which lives as long as the program.
    const timeline::WidgetDefinition* widget = nullptr;

    // The widget as the gallery shows it, laid out at its design size.
    view::View preview() const { return widget->galleryPreview(); }
};

inline constexpr std::array<CatalogWidget::Category, 12> kAllCategories = {
    CatalogWidget::Category::clocks,     CatalogWidget::Category::reminders, CatalogWidget::Category::calendars,
    CatalogWidget::Category::weather,    CatalogWidget::Category::battery,   CatalogWidget::Category::notes,
    CatalogWidget::Category::screenTime, CatalogWidget::Category::media,     CatalogWidget::Category::focus,
    CatalogWidget::Category::health,     CatalogWidget::Category::system,    CatalogWidget::Category::extras};
inline constexpr std::array<CatalogWidget::Size, 3> kAllSizes = {
    CatalogWidget::Size::small, CatalogWidget::Size::medium, CatalogWidget::Size::large};

// The title shown in the sidebar, the gallery and search ("Screen Time").
QString rawValue(CatalogWidget::Category category);
// Exact match only: "screen time" is no category.
std::optional<CatalogWidget::Category> categoryFromRawValue(const QString& raw);
// The symbol drawn beside the title.
QString symbol(CatalogWidget::Category category);
// "Small", "Medium", "Large".
QString rawValue(CatalogWidget::Size size);

namespace WidgetCatalog {

// All entries, category by category; built once from the bundle.
const std::vector<CatalogWidget>& all();
// All entries, or those of one category, in catalog order.
std::vector<CatalogWidget> widgets(std::optional<CatalogWidget::Category> category);

} // namespace WidgetCatalog

} // namespace velk::app
