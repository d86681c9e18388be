#pragma once
// The page scripts of the customer-service chats. Every value from outside
// (identity, subscription facts, stored snapshots, addresses) is embedded as
// a JSON literal, never spliced as text. The scripts avoid async functions so
// that each one also compiles in QJSEngine, where the tests run them.
//
// In a chat page the scripts reach the application through
// window.dravikChat.callHandler(name, ...args), a promise of the handler's
// answer, which the bridge script defines in the chat's main frame only.

#include "pages/chat/utils/chat_utils.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace chat::scripts {

// A JSON literal of the value: "<", ">", "&", U+2028 and U+2029 escaped, so
// the text is also safe inside an HTML script element.
QString jsonLiteral(const QString &text);
QString jsonLiteral(const QJsonValue &value);
QString jsonLiteral(const TextPairs &pairs); // an object in the pairs' order

// The bridge: the web channel's client and window.dravikChat, installed only
// in the main frame and only while the document's origin is expectedOrigin.
QString bridgeScript(const QString &webChannelSource, const QString &expectedOrigin);
// body as the body of a function whose value (or promise) is reported to the
// native "__evaluated" handler with the id.
QString asyncEvaluation(int id, const QString &body);

// Marks form-data uploads as XMLHttpRequest and sends cookies with form-data
// fetches; runs once per document (guard: the window flag's name).
QString uploadPatchScript(const QString &guard);
// An expression whose value is {restore(snapshot, local, session),
// capture(local, session)} over storage-like objects, for the filter word.
QString storageFunctions(const QString &filterWord);
// Body that returns the current capture (null on any error); with Crisp's
// "crispTokenId".
QString captureBody(const QString &filterWord, bool withCrispToken);
// The file-input interception: defines window.__dravikInstallFileInterceptor()
// (walkAncestors: the document listener also looks at enclosing elements).
QString fileInterceptorScript(bool walkAncestors);

struct CrispSetup {
    QString websiteId;
    QString nickname;
    QString email;
    TextPairs sessionData;
    QJsonObject stateCache;
    QString loaderUrl; // the Crisp loader script
};
QString crispSetupScript(const CrispSetup &setup);

// One postMessage line per message: set-user (with a non-empty e-mail),
// set-locale, set-custom-attributes (when there are attributes).
QString chatwootUserScript(const std::optional<UserInfo> &user, const QString &locale, const TextPairs &attributes);
// The bridge of the widget's page protocol; messages count only from chatOrigin.
QString chatwootBridgeScript(const QString &userScript, const QString &chatOrigin);
// Body that returns the conversation token found in the page, or null.
QString chatwootHarvestBody();
// The "ReactNativeWebView" stand-in set at document start.
QString chatwootDocumentStartScript();

// Body of the Salesmartly injection with the saved snapshot.
QString salesmartlyInjectionScript(const QJsonObject &snapshot);

} // namespace chat::scripts
