#pragma once

#include <QLabel>

// The strip across the top of a panel naming what it shows: inactive-caption colours, 10-point text with one
// blank in front.
class TWinTitle : public QLabel
{
    Q_OBJECT
public:
    explicit TWinTitle(QWidget *parent = nullptr);
    static TWinTitle *CreateAll(QWidget *AParent, const QString &ACaption);

    void SetCaption(const QString &caption);
    QString Caption() const { return m_caption; }

private:
    QString m_caption;
};
