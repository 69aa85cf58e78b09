/*
 * Tells Qt's accessibility layer what the picture, label and gauge widgets are.
 * installAccessibility registers a factory that Qt calls when it needs an object's interface; the
 * factory wraps the three widget classes and returns null for others. The wrappers hold no copies
 * but read the element on each question, so their answers follow its changes.
 */
#include "accessible.h"

#include "drawnpeers.h"
#include "linux/system/filenames.h"

#include "toolkit/dispatch.h"

#include <QAccessibleWidget>

namespace {

class ImageAccessible : public QAccessibleWidget {
public:
    explicit ImageAccessible(ImageWidget *image) : QAccessibleWidget(image, QAccessible::Graphic) {}
    // Decided on each question: the click handler is bound after the
    // element is made.
    QAccessible::Role role() const override
    {
        return image().OnClick ? QAccessible::Button : QAccessible::Graphic;
    }
    QStringList actionNames() const override
    {
        return image().OnClick ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString &name) override
    {
        // Checked again here, because the handler or the visibility may have changed since the
        // action was offered.
        if (name == pressAction() && image().OnClick && widget()->isVisible())
            image().click();
    }

private:
    TImage &image() const { return static_cast<ImageWidget *>(widget())->image(); }
};

class LabelAccessible : public QAccessibleWidget {
public:
    explicit LabelAccessible(LabelWidget *label) : QAccessibleWidget(label, QAccessible::StaticText) {}
    QString text(QAccessible::Text t) const override
    {
        // The caption is handed out as the value; the other texts, the name among them, come from
        // the base class.
        if (t == QAccessible::Value)
            return qtText(static_cast<LabelWidget *>(widget())->label().Caption());
        return QAccessibleWidget::text(t);
    }
};

class GaugeAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit GaugeAccessible(GaugeWidget *gauge) : QAccessibleWidget(gauge, QAccessible::ProgressBar) {}
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast picks the right base before the pointer becomes void: with several bases the
        // value interface has another address than the object's start.
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QVariant currentValue() const override { return gauge()->Progress(); }
    // The gauge only shows progress, so a value set from outside is ignored.
    void setCurrentValue(const QVariant &) override {}
    QVariant maximumValue() const override { return gauge()->MaxValue(); }
    QVariant minimumValue() const override { return gauge()->MinValue(); }
    QVariant minimumStepSize() const override { return 1; }

private:
    TGauge *gauge() const { return &static_cast<GaugeWidget *>(widget())->gauge(); }
};

QAccessibleInterface *makeAccessible(const QString &, QObject *object)
{
    if (auto *gauge = qobject_cast<GaugeWidget *>(object))
        return new GaugeAccessible(gauge);
    if (auto *image = qobject_cast<ImageWidget *>(object))
        return new ImageAccessible(image);
    if (auto *label = qobject_cast<LabelWidget *>(object))
        return new LabelAccessible(label);
    // Null leaves the object to Qt's other factories, so ordinary widgets keep their standard
    // interfaces.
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
