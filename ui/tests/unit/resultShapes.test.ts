// The command map's result types (records.ts) against the shapes the C++
// record descriptions give every answer (tests/data/result_shapes.json, held
// to the C++ side by the ResultShapes test): a field the page reads that the
// program does not write, or writes as null, fails here.
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import ts from 'typescript';
import { describe, expect, it } from 'vitest';

const uiRoot = resolve(import.meta.dirname, '../..');
const written = JSON.parse(
  readFileSync(resolve(uiRoot, '../tests/data/result_shapes.json'), 'utf8'),
) as Record<string, string>;

/** Each command's result type as the page declares it, in the C++ side's notation. */
function pageResultShapes(): Record<string, string> {
  const probe = resolve(uiRoot, 'shared/api/resultShapesProbe.ts');
  const probeText =
    "import type { CommandName, CommandResult } from './commands';\n" +
    'export type AllResults = { [C in CommandName]: CommandResult<C> };\n';
  const options: ts.CompilerOptions = {
    strict: true,
    target: ts.ScriptTarget.ES2022,
    module: ts.ModuleKind.ESNext,
    moduleResolution: ts.ModuleResolutionKind.Bundler,
    skipLibCheck: true,
    noEmit: true,
    types: [],
  };
  const host = ts.createCompilerHost(options);
  const getSourceFile = host.getSourceFile.bind(host);
  host.getSourceFile = (name, language, ...rest) =>
    resolve(name) === probe ? ts.createSourceFile(name, probeText, language) : getSourceFile(name, language, ...rest);
  const fileExists = host.fileExists.bind(host);
  host.fileExists = (name) => resolve(name) === probe || fileExists(name);
  const program = ts.createProgram([probe], options, host);
  const checker = program.getTypeChecker();
  const alias = program.getSourceFile(probe)!.statements.find(ts.isTypeAliasDeclaration)!;

  const typeOf = (symbol: ts.Symbol) => checker.getTypeOfSymbolAtLocation(symbol, alias);
  const shapeOf = (type: ts.Type): string => {
    if (type.isUnion()) {
      const parts = new Set(type.types.map((t) => (t.flags & ts.TypeFlags.BooleanLiteral ? 'boolean' : shapeOf(t))));
      const nullable = parts.delete('null');
      return [...parts].join('|') + (nullable ? '|null' : '');
    }
    if (type.flags & ts.TypeFlags.Null) return 'null';
    if (type.flags & ts.TypeFlags.Undefined) return 'undefined';
    if (type.flags & ts.TypeFlags.NumberLike) return 'number';
    if (type.flags & ts.TypeFlags.StringLike) return 'string';
    if (type.flags & ts.TypeFlags.BooleanLike) return 'boolean';
    if (type.flags & (ts.TypeFlags.Any | ts.TypeFlags.Unknown)) return 'any';
    if (checker.isArrayType(type)) return `[${shapeOf(checker.getTypeArguments(type as ts.TypeReference)[0])}]`;
    const properties = checker.getPropertiesOfType(type);
    if (properties.length === 0 && checker.getIndexInfoOfType(type, ts.IndexKind.String)) return 'map';
    return `{${properties.map((p) => `${p.name}:${shapeOf(typeOf(p))}`).join(',')}}`;
  };

  const shapes: Record<string, string> = {};
  for (const command of checker.getPropertiesOfType(checker.getTypeAtLocation(alias.name))) {
    shapes[command.name] = shapeOf(typeOf(command));
  }
  return shapes;
}

/**
 * The shape with every record's keys in byte order: JSON's key order means
 * nothing to the page, and an interface that extends another lists its own
 * keys first.
 */
function sortedKeys(shape: string): string {
  let at = 0;
  const union = (): string => {
    const parts = [atom()];
    while (shape[at] === '|') {
      at += 1;
      parts.push(atom());
    }
    return parts.join('|');
  };
  const atom = (): string => {
    if (shape[at] === '[') {
      at += 1;
      const inner = union();
      at += 1; // ]
      return `[${inner}]`;
    }
    if (shape[at] === '{') {
      at += 1;
      const members: string[] = [];
      while (shape[at] !== '}') {
        const colon = shape.indexOf(':', at);
        const key = shape.slice(at, colon);
        at = colon + 1;
        members.push(`${key}:${union()}`);
        if (shape[at] === ',') at += 1;
      }
      at += 1; // }
      return `{${members.sort().join(',')}}`;
    }
    const word = /^[a-z]+/.exec(shape.slice(at))![0];
    at += word.length;
    return word;
  };
  return union();
}

describe('command results', () => {
  it('are declared on the page as the program writes them', () => {
    const declared = pageResultShapes();
    const same = (name: string) =>
      written[name] !== undefined && declared[name] !== undefined && sortedKeys(written[name]) === sortedKeys(declared[name]);
    const differing = Object.keys({ ...written, ...declared })
      .sort()
      .filter((name) => !same(name))
      .map((name) => `${name}\n  program: ${written[name] ?? '(no such command)'}\n  page:    ${declared[name] ?? '(not in the map)'}`);
    expect(differing).toEqual([]);
  });
});
