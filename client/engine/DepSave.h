#pragma once

#include <functional>

class TDep;
class TRecDep;

// Saving and deleting links from the parent object's links tab of the configurator.
//
// SaveDep, in one change transaction it starts and commits (rolling back and passing the error on): a new link
// needs its child object (OBJ_ID_V); its link field is created in the child object (an FLD row of type link, its
// column, named by FLD_NAME_V, column FLD_FIELD_V or "FLD" + key), the DEP row is posted (through APost when
// given) and the foreign key made with the link's rule. A changed DEP_DELTR creates or drops the parent's
// cascade-delete trigger. After the commit the in-memory catalog has the link and its field. UI thread only.
TDep *SaveDep(TRecDep &ARec, const std::function<void()> &APost = {});

// Raises "Системную связь удалить нельзя." for a built-in link, or "Связь не может быть удалена по следующим
// причинам:" followed by the places that still use it.
void CheckDeleteDep(TDep *ADep);
// Inside the caller's change transaction: the link column, its FLD row and the DEP row.
void DeleteDep(TDep *ADep);
// After the commit: the link and its field leave the in-memory catalog. ADep is freed.
void AfterDeleteDep(TDep *ADep);
