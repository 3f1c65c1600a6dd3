/*
 * The values of Kanvo's identifiers, from the public header's initialisers.
 */
#include "component/automation/kanvo_ids.h"

extern "C" {
const GUID LIBID_Kanvo = KANVO_LIBID_INIT;
const CLSID CLSID_ctlKanvo = KANVO_CLSID_INIT;
const IID IID__ctlKanvo = KANVO_IID_INIT;
const IID IID__ctlKanvo2 = KANVO_IID2_INIT;
}
