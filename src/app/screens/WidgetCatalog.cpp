#include "app/screens/WidgetCatalog.h"

#include "extension/VelkWidgetsBundle.h"

#include <algorithm>

namespace velk::app {

using Category = CatalogWidget::Category;
using Size = CatalogWidget::Size;

namespace {

struct CategoryInfo {
    Category category;
    const char* title;
    const char* symbol;
};

constexpr CategoryInfo kCategoryInfo[] = {
    {Category::clocks, "Clocks", "clock"},
    {Category::reminders, "Reminders", "checkmark.circle"},
    {Category::calendars, "Calendars", "calendar"},
    {Category::weather, "Weather", "cloud.sun"},
    {Category::battery, "Battery", "battery.75percent"},
    {Category::notes, "Notes", "note.text"},
    {Category::screenTime, "Screen Time", "chart.bar"},
    {Category::media, "Media", "play.circle"},
    {Category::focus, "Focus", "timer"},
    {Category::health, "Health", "heart"},
    {Category::system, "System", "cpu"},
    {Category::extras, "Extras", "sparkles"},
};

} // namespace

QString rawValue(Category category)
{
    for (const CategoryInfo& c : kCategoryInfo)
        if (c.category == category) return QString::fromLatin1(c.title);
    return {};
}

std::optional<Category> categoryFromRawValue(const QString& raw)
{
    for (const CategoryInfo& c : kCategoryInfo)
        if (raw == QLatin1String(c.title)) return c.category;
    return std::nullopt;
}

QString symbol(Category category)
{
    for (const CategoryInfo& c : kCategoryInfo)
        if (c.category == category) return QString::fromLatin1(c.symbol);
    return {};
}

QString rawValue(Size size)
{
    switch (size) {
    case Size::small:
        return QStringLiteral("Small");
    case Size::medium:
        return QStringLiteral("Medium");
    case Size::large:
        return QStringLiteral("Large");
    }
    return {};
}

namespace WidgetCatalog {

const std::vector<CatalogWidget>& all()
{
    // Kept for the program's life: the entries point into it.
    static const timeline::WidgetBundle bundle = VelkWidgetsBundle{}.body();
    static const std::vector<CatalogWidget> entries = [] {
        std::vector<CatalogWidget> out;
        for (const timeline::WidgetDefinition& w : bundle.widgets())
            out.push_back({w.kind(), w.galleryName(), Category(w.galleryCategory()), w.family(), &w});
        std::stable_sort(out.begin(), out.end(),
                         [](const CatalogWidget& a, const CatalogWidget& b) { return a.category < b.category; });
        return out;
    }();
    return entries;
}

std::vector<CatalogWidget> widgets(std::optional<Category> category)
{
    if (!category) return all();
    std::vector<CatalogWidget> out;
    for (const CatalogWidget& w : all())
        if (w.category == *category) out.push_back(w);
    return out;
}

} // namespace WidgetCatalog

} // namespace velk::app
