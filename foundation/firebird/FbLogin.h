#pragma once

class EFbError;

// Whether the server refused the user name and password of an attach (a wrong password, or no such account).
bool IsLoginRefused(const EFbError &AError);
