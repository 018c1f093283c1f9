// Console lines whose arguments are not texts.
zelvoraProbe('console', function (report) {
  var looped = { name: 'loop' };
  looped.self = looped;
  console.log('Project link column added:', { table: 'sales', column: 'project_id', added: true });
  console.error('Save failed:', new Error('القرص ممتلئ'), 42, null, undefined, [1, 'two']);
  console.warn('Looped:', looped);
  report('done', true);
});
