#pragma once

#include <functional>

class FieldAccess;
class QObject;
class QWidget;

// The change handlers of the phone numbers, one per family. Each takes the
// chain from the changed field's tag (the status numbers form one chain) and
// brings it into order with the chain rule.
void editTCV1_1Change(FieldAccess& fields, const QObject& sender);
void editPZS1_1Change(FieldAccess& fields, const QObject& sender);
void editPOV1_1Change(FieldAccess& fields, const QObject& sender);
void editTCZSSMS_1Change(FieldAccess& fields, const QObject& sender);

// Connects the text change of every phone number among the children of
// `root` to its family's handler, run through the guard with `window` as the
// error box's parent on the fields that `fields` gives. A typed edit's
// undo brings back what its rule emptied (ChainUndo).
void connectChainHandlers(QWidget& root, QWidget& window,
                          const std::function<FieldAccess&()>& fields);
