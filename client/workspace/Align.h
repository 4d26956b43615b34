#pragma once

#include <QLayout>
#include <QList>

class QWidget;

// Docking of child controls the way every panel of the system is assembled: controls aligned top stack from the
// top, bottom ones from the bottom, left and right ones along the sides of what remains, and the one aligned to
// the client takes the rest. Controls with alNone keep the position and size they were given (cards place their
// controls this way). Within one side, controls keep the order of their position at the time they were aligned,
// so a control created with a larger Top docks below the ones already there.
enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

// Sets the alignment of `w` inside its parent, creating the parent's docking layout when needed.
void SetAlign(QWidget *w, TAlign align);
TAlign GetAlign(const QWidget *w);

class TAlignLayout : public QLayout
{
    Q_OBJECT
public:
    explicit TAlignLayout(QWidget *parent);
    ~TAlignLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

    // Re-sorts a control within its side after its position was set (used by splitters and panels that dock after
    // another control).
    void reorder();

private:
    QList<QLayoutItem *> m_items;
};
