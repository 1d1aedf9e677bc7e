// Applying the outcome of one link check to a node.
#pragma once

class CQbObject;
struct CCheckResult;

// Sets the node's state, check message and code and, for a check that found a
// page time, its update time, check URL, matched text and size. A node that
// sends credentials takes as check URL only a URL of its own URL's scheme,
// host and port. All writes go
// through the node's setters, so a result applied to a linked alias lands on
// its target and one applied to an unlinked alias changes nothing. A HEAD or
// GET result for a node that does not allow that request changes nothing.
void ApplyCheckResult(CQbObject* node, const CCheckResult& result);
