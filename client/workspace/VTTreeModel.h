#pragma once

#include <QStandardItemModel>

#include <functional>

// The item model of the system's trees whose node texts depend on state the owner keeps (a field's name with the
// column's own name, a formula node shown as its whole sub-expression when collapsed): the text is asked of the
// owner each time it is shown, and Repaint makes the view ask again. Nodes may carry a check box that the user
// toggles; the box shows only while check support is on and the node is marked Checkable. A toggle by the user is
// handed to OnUserCheck, which decides and records the new state with SetChecked. UI thread only.
class TVTTreeModel : public QStandardItemModel
{
    Q_OBJECT
public:
    // Roles of the node data kept on the items.
    enum { CheckableRole = Qt::UserRole + 100, CheckedRole };

    explicit TVTTreeModel(QObject *AParent);

    // The text of a node; without it the item's own text.
    std::function<QString(const QModelIndex &)> TextOf;
    // The user clicked a node's check box: AChecked is the state asked for.
    std::function<void(const QModelIndex &, bool AChecked)> OnUserCheck;

    bool ShowChecks() const { return FShowChecks; }
    void SetShowChecks(bool AOn);
    static bool Checkable(const QModelIndex &AIndex);
    static bool Checked(const QModelIndex &AIndex);
    void SetChecked(const QModelIndex &AIndex, bool AChecked);
    // Nodes dragged out of a view of this model carry the model's identity, so that a drop target can tell where
    // the drag came from also when the drag's source object is not known.
    static QString NodesMimeType();
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &AIndexes) const override;
    bool IsFrom(const QMimeData *AData) const;
    // The view shows the node's text (and check box) anew.
    void Repaint(const QModelIndex &AIndex);

    QVariant data(const QModelIndex &AIndex, int ARole = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &AIndex) const override;
    bool setData(const QModelIndex &AIndex, const QVariant &AValue, int ARole = Qt::EditRole) override;

private:
    bool FShowChecks = false;
};
