/*
 * Forwards to the shared conversion, so QML gets the same HTML as NoticeListModel's rows.
 */
#include "pages/notice/notice_text.h"

#include "common/notice/notice_content.h"

QString NoticeText::prepare(const QString &content) const { return notices::prepareNoticeHtml(content); }
