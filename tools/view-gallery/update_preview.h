#pragma once
// A downloading state of the update flow held at a fixed progress or error,
// for the gallery's "updates" page.

#include "manager/update_flow.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

class UpdateDownloadPreview : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString version MEMBER m_version NOTIFY changed)
    Q_PROPERTY(double progress MEMBER m_progress NOTIFY changed)
    Q_PROPERTY(QString error MEMBER m_error NOTIFY changed)
    Q_PROPERTY(UpdateDownload *download READ download NOTIFY changed)
public:
    using QObject::QObject;
    UpdateDownload *download();

signals:
    void changed();

private:
    QString m_version;
    double m_progress = 0;
    QString m_error;
    UpdateDownload *m_download = nullptr;
};
