// Checks each CycloneDX bill of materials named on the command line against
// the published JSON schema of its format version, bundled with CycloneDX's
// own library. Prints each file's errors and exits 1 if any has one.
"use strict";

const fs = require("fs");
const { Validation } = require("@cyclonedx/cyclonedx-library");

async function main(paths) {
  let failed = false;
  for (const path of paths) {
    const text = fs.readFileSync(path, "utf8");
    const version = JSON.parse(text).specVersion;
    const validator = new Validation.JsonStrictValidator(version);
    const errors = await validator.validate(text);
    if (errors !== null) {
      console.log(path + ": " + JSON.stringify(errors, null, 2));
      failed = true;
    } else {
      console.log(path + ": valid CycloneDX " + version);
    }
  }
  return failed ? 1 : 0;
}

if (process.argv.length < 3) {
  console.error("usage: node validate.js FILE.cdx.json...");
  process.exit(2);
}
main(process.argv.slice(2)).then((status) => process.exit(status));
