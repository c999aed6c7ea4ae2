// A script client of the installed ui.dll: the repository's dispatch class
// by both of its ProgIDs, called late bound through its type information.
// Exits with the number of failures.
var failures = 0;

function fail(text) {
  WScript.Echo("FAILED: " + text);
  failures++;
}

var names = ["Tovemo.RepositoryDispatch", "Tovemo.RepositoryDispatch.1"];
for (var i = 0; i < names.length; i++) {
  var repository = null;
  try {
    repository = new ActiveXObject(names[i]);
  } catch (e) {
    fail(names[i] + " was not created: " + e.message + " (0x" + (e.number >>> 0).toString(16) + ")");
    continue;
  }
  // Nothing is attached: no categories, and a name the interface does not
  // have is refused.
  if (repository.categoryCount !== 0) fail(names[i] + ".categoryCount is " + repository.categoryCount);
  var refused = false;
  try {
    repository.noSuchMember();
  } catch (e) {
    refused = true;
  }
  if (!refused) fail(names[i] + " answered a member it does not have");
  WScript.Echo("created " + names[i]);
}
WScript.Quit(failures);
