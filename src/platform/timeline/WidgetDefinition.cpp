/*
 * Builds and reads a widget's definition. The constructor takes the kind, the intent type name,
 * the provider, the content and the normaliser. Each chained setter copies the whole definition,
 * changes one field and leaves the original untouched. configuration and render pass their input
 * to the stored normaliser and content, and return an empty object or view when these are unset.
 * galleryPreview uses the fixed preview if there is one, else it draws the provider's placeholder
 * at the family's design size.
 */
#include "platform/timeline/WidgetDefinition.h"

namespace velk::timeline {

WidgetDefinition::WidgetDefinition(QString kind, QString configurationIntent,
                                   std::shared_ptr<const AnyProvider> provider, Content content, Normaliser normaliser)
    : kind_(std::move(kind)), configurationIntent_(std::move(configurationIntent)), provider_(std::move(provider)),
      content_(std::move(content)), normaliser_(std::move(normaliser))
{}

WidgetDefinition WidgetDefinition::configurationDisplayName(const QString& name) const
{
    // The copy shares the same provider object, because provider_ is a shared_ptr.
    WidgetDefinition d = *this;
    d.displayName_ = name;
    return d;
}

WidgetDefinition WidgetDefinition::description(const QString& text) const
{
    WidgetDefinition d = *this;
    d.description_ = text;
    return d;
}

WidgetDefinition WidgetDefinition::supportedFamilies(WidgetFamily family) const
{
    WidgetDefinition d = *this;
    d.family_ = family;
    return d;
}

WidgetDefinition WidgetDefinition::contentMarginsDisabled() const
{
    WidgetDefinition d = *this;
    d.marginsDisabled_ = true;
    return d;
}

WidgetDefinition WidgetDefinition::gallery(int category, const QString& name, std::function<view::View()> preview) const
{
    WidgetDefinition d = *this;
    d.galleryCategory_ = category;
    d.galleryName_ = name;
    d.galleryPreview_ = std::move(preview);
    return d;
}

QJsonObject WidgetDefinition::configuration(const QJsonObject& stored) const
{
    return normaliser_ ? normaliser_(stored) : QJsonObject();
}

view::View WidgetDefinition::render(const AnyEntry& entry) const
{
    return content_ ? content_(entry) : view::EmptyView();
}

view::View WidgetDefinition::galleryPreview() const
{
    if (galleryPreview_) return galleryPreview_();
    if (!provider_) return view::EmptyView();
    TimelineContext context;
    context.family = family_;
    context.displaySize = designSize(family_);
    context.isPreview = true;
    // The placeholder goes through render, so the same content closure draws it as it draws any
    // live entry.
    return render(provider_->placeholder(context));
}

} // namespace velk::timeline
