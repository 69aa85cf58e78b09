/*
 * Gives screen readers and the like an adapter for the skin's own elements. Qt calls the
 * registered makeAccessible with an object, which picks the adapter by the object's type. The
 * adapters store no state of their own: handler, caption and progress are read from the widget at
 * each question, so answers follow the element without any notice from it.
 */
#include "accessibility.h"

#include "dispatch.h"
#include "gauge.h"
#include "image.h"
#include "label.h"

#include <QAccessibleWidget>

namespace {

class ImageAccessible : public QAccessibleWidget {
public:
    explicit ImageAccessible(TImage *image) : QAccessibleWidget(image, QAccessible::Graphic) {}
    // Decided on each question: the click handler is bound after the
    // element is made.
    QAccessible::Role role() const override
    {
        return static_cast<TImage *>(widget())->OnClick ? QAccessible::Button : QAccessible::Graphic;
    }
    QStringList actionNames() const override
    {
        auto *image = static_cast<TImage *>(widget());
        return image->OnClick ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString &name) override
    {
        auto *image = static_cast<TImage *>(widget());
        // The name, the handler and the visibility are checked again here, because the asker may
        // act on an earlier answer. The press then runs through dispatchEvent like a mouse click,
        // so an exception from the handler does not reach Qt.
        if (name == pressAction() && image->OnClick && image->isVisible())
            dispatchEvent([image] { image->OnClick(image); });
    }
};

class LabelAccessible : public QAccessibleWidget {
public:
    explicit LabelAccessible(TLabel *label) : QAccessibleWidget(label, QAccessible::StaticText) {}
    QString text(QAccessible::Text t) const override
    {
        // Only the value is the caption; name, description and the rest stay with the base class.
        if (t == QAccessible::Value)
            return static_cast<TLabel *>(widget())->Caption();
        return QAccessibleWidget::text(t);
    }
};

class GaugeAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit GaugeAccessible(TGauge *gauge) : QAccessibleWidget(gauge, QAccessible::ProgressBar) {}
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast matters: the value interface is the second base, so a plain this turned into
        // void * would point at the wrong part of the object.
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QVariant currentValue() const override { return gauge()->Progress(); }
    // The interface demands a setter, but the gauge only displays, so a value from outside is
    // ignored.
    void setCurrentValue(const QVariant &) override {}
    QVariant maximumValue() const override { return gauge()->MaxValue(); }
    QVariant minimumValue() const override { return gauge()->MinValue(); }
    QVariant minimumStepSize() const override { return 1; }

private:
    TGauge *gauge() const { return static_cast<TGauge *>(widget()); }
};

QAccessibleInterface *makeAccessible(const QString &, QObject *object)
{
    if (auto *gauge = qobject_cast<TGauge *>(object))
        return new GaugeAccessible(gauge);
    if (auto *image = qobject_cast<TImage *>(object))
        return new ImageAccessible(image);
    if (auto *label = qobject_cast<TLabel *>(object))
        return new LabelAccessible(label);
    // Null leaves the object to Qt's other ways of finding an interface.
    return nullptr;
}

} // namespace

void installAccessibility()
{
    static bool installed = false;
    if (!installed) {
        QAccessible::installFactory(makeAccessible);
        installed = true;
    }
}
